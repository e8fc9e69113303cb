// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Pencil } from 'lucide-react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { FormModal } from './FormModal';

afterEach(cleanup);

function Screen({ inner = false }: { inner?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <FormModal icon={Pencil} title="Edit" subtitle="" onClose={() => setOpen(false)} footer={<button type="submit">Save</button>} onSubmit={() => setOpen(false)}>
          <input aria-label="Name" />
          <input aria-label="Phone" disabled />
          <input aria-label="Notes" />
        </FormModal>
      )}
      {open && inner && (
        <FormModal icon={Pencil} title="Inner" subtitle="" onClose={() => undefined}>
          <button type="button">Inner one</button>
        </FormModal>
      )}
    </>
  );
}

const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });

describe('a dialog and the keyboard', () => {
  it('opens with its first field focused, keeps Tab inside both ways and gives the focus back on close', () => {
    render(<Screen />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByLabelText('Name'));

    // From the last stop (Save) Tab goes round to the first (the close cross); Shift+Tab back.
    screen.getByRole('button', { name: 'Save' }).focus();
    tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    tab(true);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Save' }));
    // A focus outside the dialog is brought back in by the next Tab.
    opener.focus();
    tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));

    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('of two dialogs, the one on top holds Tab', () => {
    render(<Screen inner />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    const inner = screen.getByRole('button', { name: 'Inner one' });
    inner.focus();
    tab();
    const [, top] = screen.getAllByRole('dialog');
    expect(top.contains(document.activeElement)).toBe(true);
  });
});
