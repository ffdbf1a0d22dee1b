// Installs the client's real parts behind the seams its windows call through (see ClientParts.cpp).
#pragma once

void InstallClientParts();
