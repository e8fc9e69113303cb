// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Printer } from 'lucide-react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PosModal } from './PosModal';

afterEach(cleanup);

function Counter({ focusCard = false, onEnter = () => undefined }: { focusCard?: boolean; onEnter?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <input aria-label="Search" onKeyDown={(e) => e.key === 'F2' && setOpen(true)} />
      {open && (
        <PosModal className="qty" icon={Printer} title="Update Quantity" subtitle="" focusCard={focusCard} onOutside={() => setOpen(false)} close={{ label: 'Cancel', onClose: () => setOpen(false) }}>
          <input aria-label="New quantity" onKeyDown={(e) => e.key === 'Enter' && onEnter()} />
          <button type="button" onClick={() => setOpen(false)}>
            Update Qty
          </button>
        </PosModal>
      )}
    </>
  );
}

const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });

describe('the counter dialog frame and the keyboard', () => {
  it.each([
    ['its first field', false, () => screen.getByLabelText('New quantity')],
    ['the card itself', true, () => screen.getByRole('dialog')],
  ])('opens with the focus on %s, keeps Tab inside and gives the focus back on close', (_, focusCard, first) => {
    render(<Counter focusCard={focusCard} />);
    const search = screen.getByLabelText('Search');
    search.focus();
    fireEvent.keyDown(search, { key: 'F2' });
    expect(document.activeElement).toBe(first());

    screen.getByRole('button', { name: 'Update Qty' }).focus();
    tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
    tab(true);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Update Qty' }));

    fireEvent.click(screen.getByRole('button', { name: 'Update Qty' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(search);
  });

  it('leaves Enter to the focused field', () => {
    const onEnter = vi.fn();
    render(<Counter onEnter={onEnter} />);
    fireEvent.keyDown(screen.getByLabelText('Search'), { key: 'F2' });
    fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    expect(onEnter).toHaveBeenCalledOnce();
  });
});
