// One connection from the stand-in USB library: an enumeration ("LIST") or
// an open interface ("OPEN"), whose bulk frames a simulated boot loader
// answers.
#pragma once

#include "PhoneFarm.h"

namespace phonesim {

// Serves the connection until it ends; closes the socket.
void ServeConnection(PhoneFarm& farm, int socket);

}  // namespace phonesim
