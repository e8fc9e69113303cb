// Counts as a person reads them: the number in Indian digit grouping and its
// noun, singular for exactly one.

const COUNT = new Intl.NumberFormat('en-IN', { maximumFractionDigits: 3 });

/** The count alone in Indian digit grouping: 1,20,000. */
export const countText = (count: number): string => COUNT.format(count);

/** "1 Invoice", "3 Invoices", "1,20,000 Bills", "0 Entries" (with `many` given). */
export function countOf(count: number, one: string, many = `${one}s`): string {
  return `${countText(count)} ${count === 1 ? one : many}`;
}
