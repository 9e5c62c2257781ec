// What the printing module shares with tests: forgetting the kept printer.
#pragma once

// Empties the kept print dialog record (freeing its printer blocks), so that
// the next printimage starts again from the default printer. Tests only;
// printimage itself never forgets the choice.
void TULO__ForgetPrinter();
