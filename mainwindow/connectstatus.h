#pragma once

/// The probe connection state the main window shows.
enum class ConnectStatus : int {
    Connected = 0,
    Connecting = 1,
    NotConnected = 2,
};
