// The field a scanner burst began in. The detector keeps a scan's keys out of
// it; a scan that is taken has the keys that did land taken back out, and one
// that is not taken (no such product) has the kept keys given back, as if they
// had been typed, so no character typed into a field is lost.

export type ValueField = HTMLInputElement | HTMLTextAreaElement;

export interface BurstField {
  field: ValueField;
  /** The value before the burst's first key. */
  value: string;
  selectionStart: number | null;
  selectionEnd: number | null;
}

function isValueField(target: EventTarget | null): target is ValueField {
  return (
    (typeof HTMLInputElement !== 'undefined' && target instanceof HTMLInputElement) ||
    (typeof HTMLTextAreaElement !== 'undefined' && target instanceof HTMLTextAreaElement)
  );
}

function selection(field: ValueField): [number | null, number | null] {
  try {
    return [field.selectionStart, field.selectionEnd];
  } catch {
    return [null, null]; // fields without a caret (number)
  }
}

export function rememberField(target: EventTarget | null): BurstField | null {
  if (!isValueField(target)) return null;
  const [selectionStart, selectionEnd] = selection(target);
  return { field: target, value: target.value, selectionStart, selectionEnd };
}

/**
 * Sets a field's value the way typing does: through the native setter and an
 * `input` event, so a field under React's control takes the new value into
 * its state rather than drawing its old one again.
 */
function setValue(field: ValueField, value: string, caret: [number | null, number | null]): void {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const set = Object.getOwnPropertyDescriptor(prototype, 'value')?.set;
  if (set) set.call(field, value);
  else field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  try {
    if (caret[0] !== null && caret[1] !== null) field.setSelectionRange(caret[0], caret[1]);
  } catch {
    // Fields without a caret.
  }
}

/** Takes a taken scan's keys back out of its field: the value and caret from before the burst. */
export function restoreField(saved: BurstField): void {
  if (saved.field.value === saved.value) return;
  setValue(saved.field, saved.value, [saved.selectionStart, saved.selectionEnd]);
}

/** Types `text` into the field at its caret, over its selection and within its length limit, as the keys would have. */
export function typeIntoField(field: ValueField, text: string): void {
  if (text === '' || !field.isConnected || field.disabled || field.readOnly) return;
  const value = field.value;
  const [from, to] = selection(field);
  const start = from ?? value.length;
  const end = to ?? start;
  const room = field.maxLength >= 0 ? Math.max(0, field.maxLength - (value.length - (end - start))) : text.length;
  const typed = text.slice(0, room);
  if (typed === '') return;
  const caret = start + typed.length;
  setValue(field, value.slice(0, start) + typed + value.slice(end), [caret, caret]);
}
