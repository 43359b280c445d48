/*
 * Defines the single RadioState; ResetRadioState restores every member initialiser.
 */
#include "radio_state.h"

RadioStateValues RadioState;

void ResetRadioState() { RadioState = RadioStateValues {}; }
