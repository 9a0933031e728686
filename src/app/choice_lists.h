// The engine's tables of choices (output/choices.h) as the windows' lists show them.
#pragma once

#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

#include "output/choices.h"

namespace app {

// A row's window text.
template <typename Row>
QString Text(const Row& row) {
  return QString::fromUtf8(row.windowText.data(), static_cast<qsizetype>(row.windowText.size()));
}

// The window texts of a table, in order: a list's items.
template <typename Rows>
QStringList Texts(const Rows& rows) {
  QStringList texts;
  for (const auto& row : rows) texts << Text(row);
  return texts;
}

// The value of the row at a list's index; `otherwise` outside the list.
template <typename Rows, typename Value>
Value Selected(const Rows& rows, int index, Value otherwise) {
  const auto* row = output::RowAt(rows, index);
  return row ? row->value : otherwise;
}

// The place of the checked button of a group laid out in its table's order; -1 when none is.
template <std::size_t N>
int CheckedIndex(const std::array<QRadioButton*, N>& group) {
  for (std::size_t i = 0; i < N; ++i)
    if (group[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

}  // namespace app
