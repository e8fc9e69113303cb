// A row of four one-digit PIN boxes. Each box takes digits only and keeps the
// last one typed; typing moves on, Backspace in an empty box moves back.
//
// The row takes its keys in one place, at key-down on the row, and puts each
// digit in the box after the one the key before filled: on a busy PC a key
// can reach the box the focus is leaving rather than the one it is moving to,
// and the digit still lands where the typing had got to. The focus follows for
// the eye. A click or Tab into a box is where the next digit goes.
import { Eye, EyeOff } from 'lucide-react';
import { useImperativeHandle, useRef, type KeyboardEvent, type Ref } from 'react';

export const PIN_LENGTH = 4;
export const EMPTY_PIN: readonly string[] = Object.freeze(['', '', '', '']);
const LAST = PIN_LENGTH - 1;

export interface PinBoxesHandle {
  focusFirst(): void;
  /** Types a digit where the row's typing has got to, as a key on the row would. */
  typeDigit(digit: string): void;
}

export interface PinBoxesProps {
  /** Names the row for assistive technology and tests: "<label> digit 1" … */
  label: string;
  digits: readonly string[];
  onChange(digits: string[]): void;
  /** Called when the fourth box gets a digit while the other three are filled. */
  onComplete?(pin: string): void;
  /** A digit typed once the row was filled by typing goes here (the next row of the form) instead of over the fourth box. */
  onOverflow?(digit: string): void;
  /** Enter in any box with all four filled; without it, Enter submits the row's form. */
  onEnter?(pin: string): void;
  show: boolean;
  disabled?: boolean;
  shake?: boolean;
  autoFocus?: boolean;
  ref?: Ref<PinBoxesHandle>;
}

export function PinBoxes({ label, digits, onChange, onComplete, onOverflow, onEnter, show, disabled, shake, autoFocus, ref }: PinBoxesProps) {
  const boxes = useRef<(HTMLInputElement | null)[]>([]);
  // The digits as typed so far. Keys can come faster than the row is drawn
  // again (a quick hand, a busy PC): each key builds on the one before it, not
  // on the digits of the last drawing, or the earlier digit would be lost.
  const typed = useRef<readonly string[]>(digits);
  // Where the next digit goes: a box, or PIN_LENGTH once typing filled the row.
  const at = useRef(0);
  if (digits !== typed.current) {
    // Digits the row did not type: the form emptied it (a wrong PIN, a form cleared).
    typed.current = digits;
    if (digits.every((d) => d === '')) at.current = 0;
  }
  const ownFocus = useRef(false);

  const focusBox = (index: number) => {
    ownFocus.current = true;
    boxes.current[Math.min(index, LAST)]?.focus();
    ownFocus.current = false;
  };

  const put = (index: number, digit: string) => {
    const next = [...typed.current];
    next[index] = digit;
    typed.current = next;
    onChange(next);
  };

  const typeDigit = (digit: string) => {
    if (at.current === PIN_LENGTH && onOverflow) {
      onOverflow(digit);
      return;
    }
    const index = Math.min(at.current, LAST);
    put(index, digit);
    at.current = index + 1;
    focusBox(at.current);
    if (index === LAST && typed.current.every((d) => d !== '')) onComplete?.(typed.current.join(''));
  };

  useImperativeHandle(ref, () => ({
    focusFirst: () => {
      at.current = 0;
      focusBox(0);
    },
    typeDigit,
  }));

  const keyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (disabled) return;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    if (plain && /^\d$/.test(event.key)) {
      event.preventDefault();
      typeDigit(event.key);
    } else if (plain && event.key.length === 1) {
      event.preventDefault(); // digits only
    } else if (event.key === 'Backspace') {
      event.preventDefault();
      const index = Math.min(at.current, LAST);
      if (at.current < PIN_LENGTH && typed.current[index] === '' && index > 0) {
        at.current = index - 1;
        focusBox(index - 1);
      } else {
        put(index, '');
        at.current = index;
      }
    } else if (event.key === 'Enter' && onEnter) {
      event.preventDefault();
      if (typed.current.every((d) => d !== '')) onEnter(typed.current.join(''));
    }
  };

  /** Pasted or otherwise entered text: its last digit, in that box. */
  const change = (index: number, value: string) => {
    if (value !== '' && !/^\d+$/.test(value)) return;
    at.current = index;
    if (value === '') put(index, '');
    else typeDigit(value.slice(-1));
  };

  return (
    <div className={`pin-row${shake ? ' shake' : ''}`} role="group" aria-label={label} onKeyDown={keyDown}>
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
          onFocus={(e) => {
            if (!ownFocus.current) at.current = index;
            e.target.select();
          }}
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
