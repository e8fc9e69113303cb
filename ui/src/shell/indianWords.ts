// Amounts in Indian words (crores, lakhs, thousands) for invoices.

import { roundTo } from './money';

const ONES = [
  '', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen',
];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

function wordsBelowThousand(n: number): string {
  if (n < 20) return ONES[n];
  if (n < 100) {
    const units = n % 10;
    return units === 0 ? TENS[Math.floor(n / 10)] : `${TENS[Math.floor(n / 10)]} ${ONES[units]}`;
  }
  const rest = n % 100;
  const hundreds = `${ONES[Math.floor(n / 100)]} Hundred`;
  return rest === 0 ? hundreds : `${hundreds} ${wordsBelowThousand(rest)}`;
}

/** Words of a whole number in crores, lakhs and thousands; a crore count of 100 or more is itself spelled so. */
function indianWords(n: number): string {
  const crores = Math.floor(n / 10_000_000);
  const lakhs = Math.floor((n % 10_000_000) / 100_000);
  const thousands = Math.floor((n % 100_000) / 1000);
  const rest = n % 1000;
  let text = '';
  if (crores > 0) text += `${indianWords(crores)} Crore `;
  if (lakhs > 0) text += `${wordsBelowThousand(lakhs)} Lakh `;
  if (thousands > 0) text += `${wordsBelowThousand(thousands)} Thousand `;
  if (rest > 0) text += wordsBelowThousand(rest);
  return text.trim();
}

/** The amount in Indian words, as documents print it: 1250.5 gives "One Thousand Two Hundred Fifty and Fifty Paise Only". */
export function numberToIndianWords(num: number): string {
  if (num === 0) return 'Zero Only';
  if (typeof num !== 'number' || !Number.isFinite(num)) return '';
  const totalPaise = Math.round(roundTo(Math.abs(num), 2) * 100);
  const rupees = Math.floor(totalPaise / 100);
  const paise = totalPaise % 100;
  let text = rupees === 0 ? 'Zero' : indianWords(rupees);
  if (paise > 0) text += ` and ${wordsBelowThousand(paise)} Paise`;
  return `${text} Only`;
}
