// The system clipboard for copy and paste buttons. The program's window lets
// the page's own editing commands reach the clipboard; a browser (the test
// harness, development) offers the asynchronous clipboard instead. Each way
// is tried in turn, so a button works wherever the page runs.

/** The editing command on a hidden text field: "copy" of its text, or "paste" into it. */
function editingCommand(command: 'copy' | 'paste', text = ''): string | null {
  if (typeof document === 'undefined' || typeof document.execCommand !== 'function') return null;
  const field = document.createElement('textarea');
  field.value = text;
  // Off screen, and set through the object model: the page's policy drops inline style text.
  Object.assign(field.style, { position: 'fixed', top: '-1000px', left: '-1000px', opacity: '0' });
  const focused = document.activeElement as HTMLElement | null;
  document.body.appendChild(field);
  field.focus();
  field.select();
  try {
    return document.execCommand(command) ? field.value : null;
  } catch {
    return null;
  } finally {
    field.remove();
    focused?.focus?.();
  }
}

/** Puts a text on the clipboard; false when no way was open. */
export async function copyToClipboard(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // refused or not offered here: the editing command may still work
  }
  return editingCommand('copy', text) !== null;
}

/** The clipboard's text, trimmed; empty when it holds none or cannot be read. */
export async function readClipboardText(): Promise<string> {
  const pasted = editingCommand('paste');
  if (pasted) return pasted.trim();
  try {
    if (navigator.clipboard?.readText) return (await navigator.clipboard.readText()).trim();
  } catch {
    // refused: nothing to paste
  }
  return '';
}
