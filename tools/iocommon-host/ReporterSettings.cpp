#include "ReporterSettings.hpp"
