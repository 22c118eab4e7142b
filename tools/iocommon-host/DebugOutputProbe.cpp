#include "DebugOutputProbe.hpp"
