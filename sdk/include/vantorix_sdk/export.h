#pragma once

// Marks the classes and functions that the shared library exports; everything else stays hidden.
#if defined(_WIN32)
#if defined(VANTORIX_SDK_BUILDING)
#define VANTORIX_SDK_API __declspec(dllexport)
#else
#define VANTORIX_SDK_API __declspec(dllimport)
#endif
#else
#define VANTORIX_SDK_API __attribute__((visibility("default")))
#endif
