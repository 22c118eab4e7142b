// How the host libraries and the module mark what they export and import. The one place
// that spells the platform's decoration: each library's macro is made from these two.
// The host interface headers use include guards, not #pragma once: a program may see two
// installed copies of them (the module's package and a host SDK's).
#ifndef HOST_EXPORT_HPP
#define HOST_EXPORT_HPP

#if defined(_WIN32)
#  define HOST_SYMBOL_EXPORT __declspec(dllexport)
#  define HOST_SYMBOL_IMPORT __declspec(dllimport)
#else
// Every build hides symbols by default; what is marked here is the library's interface.
#  define HOST_SYMBOL_EXPORT __attribute__((visibility("default")))
#  define HOST_SYMBOL_IMPORT __attribute__((visibility("default")))
#endif

// A library is built with <LIBRARY>_BUILDING defined (privately); users import.
#if defined(VQROOT_BUILDING)
#  define VQROOT_API HOST_SYMBOL_EXPORT
#else
#  define VQROOT_API HOST_SYMBOL_IMPORT
#endif

#if defined(INPUTOUTPUT_BUILDING)
#  define IO_API HOST_SYMBOL_EXPORT
#else
#  define IO_API HOST_SYMBOL_IMPORT
#endif

#if defined(VQUTILS_BUILDING)
#  define VQUTILS_API HOST_SYMBOL_EXPORT
#else
#  define VQUTILS_API HOST_SYMBOL_IMPORT
#endif

#if defined(TD_ROOT_BUILDING)
#  define TD_ROOT_API HOST_SYMBOL_EXPORT
#else
#  define TD_ROOT_API HOST_SYMBOL_IMPORT
#endif

#endif  // HOST_EXPORT_HPP
