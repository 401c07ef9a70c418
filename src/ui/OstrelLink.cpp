// A publisher link (nothing to do on these platforms).
#include "ui/OstrelLink.h"

void OstrelLink::Fields(engine::FieldVisitor& v) { engine::Field(v, "isOstrelLogo", isOstrelLogo); }
