// A row of four one-digit PIN boxes. Each box takes digits only and keeps the
// last one typed; typing moves on, Backspace in an empty box moves back. A
// digit key is taken at key-down: a digit equal to the box's value changes
// nothing in the field, so no change event would come to move the focus on.
import { Eye, EyeOff } from 'lucide-react';
import { useImperativeHandle, useRef, type KeyboardEvent, type Ref } from 'react';

export const PIN_LENGTH = 4;
export const EMPTY_PIN: readonly string[] = Object.freeze(['', '', '', '']);

export interface PinBoxesHandle {
  focusFirst(): void;
}

export interface PinBoxesProps {
  /** Names the row for assistive technology and tests: "<label> digit 1" … */
  label: string;
  digits: readonly string[];
  onChange(digits: string[]): void;
  /** Called when the fourth box gets a digit while the other three are filled. */
  onComplete?(pin: string): void;
  /** Enter in any box with all four filled. */
  onEnter?(pin: string): void;
  show: boolean;
  disabled?: boolean;
  shake?: boolean;
  autoFocus?: boolean;
  ref?: Ref<PinBoxesHandle>;
}

export function PinBoxes({ label, digits, onChange, onComplete, onEnter, show, disabled, shake, autoFocus, ref }: PinBoxesProps) {
  const boxes = useRef<(HTMLInputElement | null)[]>([]);
  useImperativeHandle(ref, () => ({ focusFirst: () => boxes.current[0]?.focus() }), []);
  // The digits as typed so far. Keys can come faster than the row is drawn
  // again (a quick hand, a busy PC): each key builds on the one before it, not
  // on the digits of the last drawing, or the earlier digit would be lost.
  const typed = useRef<readonly string[]>(digits);
  typed.current = digits;

  const put = (index: number, digit: string) => {
    const next = [...typed.current];
    next[index] = digit;
    typed.current = next;
    onChange(next);
    if (next[index] === '') return;
    if (index < PIN_LENGTH - 1) {
      boxes.current[index + 1]?.focus();
      return;
    }
    if (next.every((d) => d !== '')) onComplete?.(next.join(''));
  };

  /** Pasted or otherwise entered text: its last digit. */
  const change = (index: number, value: string) => {
    if (value !== '' && !/^\d+$/.test(value)) return;
    put(index, value.slice(-1));
  };

  const keyDown = (index: number, event: KeyboardEvent<HTMLInputElement>) => {
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    if (plain && /^\d$/.test(event.key)) {
      event.preventDefault();
      put(index, event.key);
    } else if (event.key === 'Backspace' && typed.current[index] === '' && index > 0) {
      event.preventDefault();
      boxes.current[index - 1]?.focus();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (typed.current.every((d) => d !== '')) onEnter?.(typed.current.join(''));
    }
  };

  return (
    <div className={`pin-row${shake ? ' shake' : ''}`} role="group" aria-label={label}>
      {digits.map((digit, index) => (
        <input
          key={index}
          ref={(el) => {
            boxes.current[index] = el;
          }}
          className={`pin-input${digit ? ' filled' : ''}`}
          type={show ? 'text' : 'password'}
          inputMode="numeric"
          autoComplete="off"
          aria-label={`${label} digit ${index + 1}`}
          value={digit}
          disabled={disabled}
          autoFocus={autoFocus && index === 0}
          onChange={(e) => change(index, e.target.value)}
          onKeyDown={(e) => keyDown(index, e)}
          onFocus={(e) => e.target.select()}
        />
      ))}
    </div>
  );
}

/** The one show/hide switch for the PIN boxes of a form. */
export function EyeButton({ show, onToggle }: { show: boolean; onToggle(): void }) {
  const label = show ? 'Hide PIN' : 'Show PIN';
  return (
    <button type="button" className="eye-button" onClick={onToggle} title={label} aria-label={label}>
      {show ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
    </button>
  );
}
