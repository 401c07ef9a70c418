// Level marker of the visibility rule for pair connectors: no fields, no behaviour.
#include "constraints/PairConnectorsSwitchBehaviour.h"
