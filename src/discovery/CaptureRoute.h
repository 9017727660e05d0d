#pragma once

#include <QString>

// How this process reaches raw frames, decided once: through the capture helper when it is there and may
// capture (installed for a group this user belongs to), else directly when this process holds the
// capture rights itself, else not at all (UDP discovery still works, and the user is told why).
namespace CaptureRoute {

enum class Kind
{
    Helper,
    Direct,
    UdpOnly
};

Kind current();

// The helper beside the program (a build folder or a portable copy), else the one installed with it;
// empty when there is none.
QString helperPath();

// The notice for the window, the log and the command line when raw search cannot run.
QString udpOnlyNotice();

} // namespace CaptureRoute
