// The PDF writer's standard fonts encode Windows-1252 only: "₹" would come
// out as "¹" and a Devanagari letter garbles the rest of its line. Every text
// is mapped through here before it is drawn or measured.

// The characters that Windows-1252 places in 0x80..0x9F.
const CP1252_EXTRA = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');

/** The text as the standard fonts can draw it: "₹" as "Rs.", what Windows-1252 holds kept, anything else "?". */
export function toWinAnsi(text: string): string {
  let out = '';
  for (const ch of text.replace(/₹/g, 'Rs.')) {
    const code = ch.codePointAt(0) ?? 0;
    out += code < 0x80 || (code >= 0xa0 && code <= 0xff) || CP1252_EXTRA.has(ch) ? ch : '?';
  }
  return out;
}
