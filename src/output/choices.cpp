#include "output/choices.h"

namespace output {

// Every value the engine is given has passed a check against its table (ConversionPlan's
// setters): the first row only stands in for a value from outside them.
const FormatChoice& FormatRow(OutputFormat format) {
  const FormatChoice* row = RowOf(kFormatChoices, format);
  return row != nullptr ? *row : kFormatChoices[0];
}

}  // namespace output
