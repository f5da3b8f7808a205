// The library that builds the Qt code's precompiled header; nothing links it.
