// Registers the component classes that form streams may name.
#pragma once

void RegisterStandardClasses();
