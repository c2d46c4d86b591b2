// Unit Classes: objects, ownership, streams of forms, threads.
#pragma once

#include "ClassRegistry.h"
#include "Component.h"
#include "Events.h"
#include "FormResource.h"
#include "Published.h"
#include "Reader.h"
#include "SysUtils.h"
#include "Thread.h"
