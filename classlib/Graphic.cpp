#include "Graphic.h"

#include "Exception.h"

void TGraphic::ReadData(TMemoryReader&) {
    // A picture class without a stored form cannot come from a record.
    throw EReadError(Msg::InvalidImage);
}
