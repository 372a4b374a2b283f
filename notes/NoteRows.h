#pragma once

#include <memory>

class TDataSet;

// The stored row of note id (empty when the row is gone), open for editing its columns.
std::unique_ptr<TDataSet> noteRow(int id);

// Removes note id for good: its objects row and its pictures rows, together or not at all.
// Raises the store's error when that fails.
void deleteNoteRows(int id);
