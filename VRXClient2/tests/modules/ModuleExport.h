/* Test modules stand in for the network-play libraries. Every export hands back its own
   name, so a caller can tell which export a table slot reached. */
#pragma once

#define MODULE_EXPORT __attribute__((visibility("default")))
#define NAMED_EXPORT(name) \
    MODULE_EXPORT const char* name(void) { return #name; }
