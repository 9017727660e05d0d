#pragma once

// Registers the records that cross threads in queued signals, under the names the signals use
// ("ZvNvrCtrl", "ZvIpcInfoEx*"). Safe to call more than once; also runs when the application starts.
void registerDiscoveryMetaTypes();
