// The credit ledger says what happened to a bill only in an entry's note; these
// read the bill number back out of the notes billing and the customer screens write.

const SKIPPED = /^(cancelled\/voided bill|deleted bill|opening balance|balance adjustment)/i;
const PAID = [/^invoice\s+(\S+)\s+marked\s+paid/i, /^payment\s+for\s+bill\s+#?(\S+)/i];
const UNPAID = [/^marked\s+unpaid:\s*bill\s+#?(\S+)/i, /^marked\s+unpaid\s*\(reversal\):\s*bill\s+#?(\S+)/i];
const CANCELLED_REFUND = /^cash\s+refund\s+for\s+cancelled\s+bill\s+#?(\S+)/i;

const noteText = (note: unknown): string => (note === null || note === undefined ? '' : String(note)).trim();

function firstMatch(patterns: readonly RegExp[], note: unknown): string | null {
  const trimmed = noteText(note);
  for (const pattern of patterns) {
    const match = pattern.exec(trimmed);
    if (match) return match[1];
  }
  return null;
}

/** Notes that move no cash: a voided or deleted bill's due, an opening balance, a balance edit. */
export function isSkippedLedgerNote(note: unknown): boolean {
  return SKIPPED.test(noteText(note));
}

/** The bill a payment settled: "Payment for Bill #<n>" or "Invoice <n> marked Paid". */
export function extractPaidBillNumber(note: unknown): string | null {
  return firstMatch(PAID, note);
}

/** The bill a paid-then-unpaid entry names: "Marked Unpaid: Bill #<n>" or "Marked Unpaid (Reversal): Bill #<n>". */
export function extractUnpaidBillNumber(note: unknown): string | null {
  return firstMatch(UNPAID, note);
}

/** The bill a cancel refunded in cash: "Cash refund for Cancelled Bill #<n>". */
export function extractCancelledRefundBillNumber(note: unknown): string | null {
  return firstMatch([CANCELLED_REFUND], note);
}
