#pragma once
// Registers the windows of users/ by name (WindowRegistry), and what their name lists share.
#include "users/CPersons.h"

class QComboBox;

void RegisterUserWindows();

// Clears the list and fills it with the people's names, each entry's data its PersonID.
void FillPersonList(QComboBox* list, const CPersons::ListItems& people);
