// The documents of a fax job and its logo settings, as the job user-data text carries them.
#pragma once

#include "client/sending/AttachDocList.h"
#include "client/sending/LogoSettings.h"
