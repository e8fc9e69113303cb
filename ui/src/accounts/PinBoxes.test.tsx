// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EMPTY_PIN, PinBoxes } from './PinBoxes';

afterEach(cleanup);

function Pad({ onComplete = vi.fn(), onEnter = vi.fn() }: { onComplete?: (pin: string) => void; onEnter?: (pin: string) => void }) {
  const [digits, setDigits] = useState<readonly string[]>(EMPTY_PIN);
  return <PinBoxes label="PIN" digits={digits} onChange={setDigits} onComplete={onComplete} onEnter={onEnter} show={false} />;
}

const box = (n: number) => screen.getByLabelText(`PIN digit ${n}`) as HTMLInputElement;
const type = (n: number, value: string) => fireEvent.change(box(n), { target: { value } });

describe('PIN boxes', () => {
  it('take digits only, keep the last one typed and move on', () => {
    render(<Pad />);
    type(1, 'a');
    expect(box(1).value).toBe('');
    type(1, '5');
    expect(box(1).value).toBe('5');
    expect(document.activeElement).toBe(box(2));
    type(1, '57');
    expect(box(1).value).toBe('7');
    expect(box(1).type).toBe('password');
  });

  it('submit when the fourth digit completes the PIN, not while another box is empty', () => {
    const onComplete = vi.fn();
    render(<Pad onComplete={onComplete} />);
    type(1, '1');
    type(3, '3');
    type(4, '4');
    expect(onComplete).not.toHaveBeenCalled();
    type(2, '2');
    expect(onComplete).not.toHaveBeenCalled();
    type(4, '9');
    expect(onComplete).toHaveBeenCalledWith('1239');
  });

  it('keep every digit of keys that come before the row is drawn again', () => {
    // The row is not drawn again between the keys: its digits stay as they were.
    const onChange = vi.fn();
    const onComplete = vi.fn();
    const onEnter = vi.fn();
    render(<PinBoxes label="PIN" digits={EMPTY_PIN} onChange={onChange} onComplete={onComplete} onEnter={onEnter} show={false} />);
    for (const [n, key] of [[1, '1'], [2, '2'], [3, '3'], [4, '4']] as const) fireEvent.keyDown(box(n), { key });
    expect(onChange).toHaveBeenLastCalledWith(['1', '2', '3', '4']);
    expect(onComplete).toHaveBeenCalledWith('1234');
    fireEvent.keyDown(box(4), { key: 'Enter' });
    expect(onEnter).toHaveBeenCalledWith('1234');
  });

  it('put keys that all reach the box the focus is leaving in order, the row drawn again or not', () => {
    // A busy PC: the focus moves on, but each key was sent to the box that had it when typing began.
    const onChange = vi.fn();
    const onEnter = vi.fn();
    render(<PinBoxes label="PIN" digits={EMPTY_PIN} onChange={onChange} onEnter={onEnter} show={false} />);
    box(1).focus();
    for (const key of ['1', '2', '3', '4', 'Enter']) fireEvent.keyDown(box(1), { key });
    expect(onChange).toHaveBeenLastCalledWith(['1', '2', '3', '4']);
    expect(onEnter).toHaveBeenCalledWith('1234');

    cleanup();
    const onComplete = vi.fn();
    render(<Pad onComplete={onComplete} />);
    box(1).focus();
    for (const key of ['5', '6', '7', '8']) fireEvent.keyDown(box(1), { key });
    expect([1, 2, 3, 4].map((n) => box(n).value).join('')).toBe('5678');
    expect(onComplete).toHaveBeenCalledWith('5678');
    expect(document.activeElement).toBe(box(4));
  });

  it('hand a digit typed after the row was filled to the next row, and let a click choose the box', () => {
    const onOverflow = vi.fn();
    render(<PinBoxes label="PIN" digits={EMPTY_PIN} onChange={vi.fn()} onOverflow={onOverflow} show={false} />);
    box(1).focus();
    for (const key of ['1', '2', '3', '4', '5']) fireEvent.keyDown(box(4), { key });
    expect(onOverflow.mock.calls).toEqual([['5']]);
    cleanup();

    render(<Pad />);
    box(1).focus();
    for (const key of ['1', '2', '3', '4']) fireEvent.keyDown(document.activeElement!, { key });
    box(2).focus(); // a click or Tab into the second box
    fireEvent.keyDown(box(2), { key: '9' });
    expect([1, 2, 3, 4].map((n) => box(n).value).join('')).toBe('1934');
    expect(document.activeElement).toBe(box(3));
  });

  it('Backspace in an empty box goes back; Enter submits only a full PIN', () => {
    const onEnter = vi.fn();
    render(<Pad onEnter={onEnter} />);
    type(1, '1');
    type(2, '2');
    fireEvent.keyDown(box(3), { key: 'Backspace' });
    expect(document.activeElement).toBe(box(2));
    fireEvent.keyDown(box(2), { key: 'Enter' });
    expect(onEnter).not.toHaveBeenCalled();
    type(3, '3');
    type(4, '4');
    fireEvent.keyDown(box(4), { key: 'Enter' });
    expect(onEnter).toHaveBeenCalledWith('1234');
  });

  it('put each typed digit in the focused box and move on, whatever the box held', () => {
    const onComplete = vi.fn();
    render(<Pad onComplete={onComplete} />);
    const key = (n: number, k: string) => fireEvent.keyDown(box(n), { key: k });
    ['1', '2', '3', '4'].forEach((d, i) => key(i + 1, d));
    expect(onComplete).toHaveBeenLastCalledWith('1234');
    box(1).focus();
    for (const d of ['1', '2', '3', '4']) key([1, 2, 3, 4].find((n) => document.activeElement === box(n))!, d);
    expect([1, 2, 3, 4].map((n) => box(n).value).join('')).toBe('1234');
    expect(onComplete).toHaveBeenLastCalledWith('1234');
    expect(onComplete).toHaveBeenCalledTimes(2);
  });
});
