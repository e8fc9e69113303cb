// Counts as a person reads them: the number in Indian digit grouping and its
// noun, singular for exactly one.

const COUNT = new Intl.NumberFormat('en-IN', { maximumFractionDigits: 3 });

/** "1 Invoice", "3 Invoices", "1,20,000 Bills", "0 Entries" (with `many` given). */
export function countOf(count: number, one: string, many = `${one}s`): string {
  return `${COUNT.format(count)} ${count === 1 ? one : many}`;
}
