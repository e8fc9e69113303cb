// The clipboard as the page reaches it: the web view's asynchronous clipboard
// where it is granted, else the older paste and copy commands, which the
// desktop window allows its own page.

/** The clipboard's text, or "" when it cannot be read. */
export async function readClipboardText(): Promise<string> {
  try {
    if (navigator.clipboard?.readText) return await navigator.clipboard.readText();
  } catch {
    // Refused (no permission, no user gesture): try the paste command.
  }
  return withScratchField('', '', (field) => (document.execCommand('paste') ? field.value : ''));
}

/** Puts the text on the clipboard; false when neither way works. */
export async function writeClipboardText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Refused: try the copy command.
  }
  return withScratchField(text, false, (field) => {
    field.select();
    return document.execCommand('copy');
  });
}

/** Runs a clipboard command on a field of its own, out of sight, then removes it. */
function withScratchField<T>(text: string, fallback: T, use: (field: HTMLTextAreaElement) => T): T {
  const field = document.createElement('textarea');
  field.value = text;
  field.className = 'visually-hidden';
  document.body.appendChild(field);
  field.focus();
  try {
    return use(field);
  } catch {
    return fallback;
  } finally {
    field.remove();
  }
}
