// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../shell/store';
import { LabelPrintSetupModal } from './LabelPrintSetupModal';
import type { LabelsDb } from './labelsData';

vi.mock('./useLabelImages', () => ({ useQr: () => '' }));

afterEach(cleanup);

function setup(props: Partial<Parameters<typeof LabelPrintSetupModal>[0]> = {}, stored: unknown = null) {
  const db = {
    select: vi.fn(async () => (stored === null ? [] : [{ value: JSON.stringify(stored) }])),
    execute: vi.fn(async () => ({})),
  };
  const onPrint = vi.fn();
  const onClose = vi.fn();
  render(<LabelPrintSetupModal isOpen onClose={onClose} onPrint={onPrint} currentPageSize="50mm 25mm" db={db as unknown as LabelsDb} {...props} />);
  return { db, onPrint, onClose };
}
const typeInto = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('LabelPrintSetupModal', () => {
  it('hands over size, margins (top right bottom left) and copies on Enter', () => {
    const { onPrint, onClose } = setup({ copies: 3 });
    typeInto('Top margin', '1');
    typeInto('Bottom margin', '2');
    typeInto('Left margin', '3');
    typeInto('Right margin', '4');
    fireEvent.keyDown(document.body, { key: 'Enter' });
    expect(onPrint).toHaveBeenCalledWith({ pageSize: '50mm 25mm', margins: '1mm 4mm 2mm 3mm', copies: 3 });
    expect(onClose).toHaveBeenCalled();
  });

  it('turns a 25 × 50 roll landscape as a custom 50 × 25 size', () => {
    const { onPrint } = setup({ currentPageSize: '25mm 50mm' });
    fireEvent.click(screen.getByRole('button', { name: 'Landscape' }));
    fireEvent.click(screen.getByRole('button', { name: /Print Labels \(1\)/ }));
    expect(onPrint).toHaveBeenCalledWith(expect.objectContaining({ pageSize: '50mm 25mm' }));
    expect(screen.queryByRole('button', { pressed: true, name: /50×25 mm/ })).toBeNull();
  });

  it('opens a jewellery tag on its roll preset and the tag category', () => {
    setup({ currentPageSize: '84mm 12mm', labelType: 'jewelry' });
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Specialty Tags');
    expect(screen.getByRole('button', { pressed: true, name: /84×12 mm/ })).toBeTruthy();
  });

  it('saves a named preset on Enter in the name field without printing, appended to the stored ones', async () => {
    const earlier = [{ id: 'custom_1', name: 'Old roll', width: 40, height: 20 }];
    const { db, onPrint } = setup({}, earlier);
    await screen.findByText('Old roll (40×20mm)');
    fireEvent.click(screen.getByRole('button', { name: /Save Current Settings as Custom Preset/ }));
    const name = screen.getByPlaceholderText('e.g., My Grocery 50×25 Roll');
    fireEvent.change(name, { target: { value: '  My roll ' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    await waitFor(() => expect(db.execute).toHaveBeenCalledTimes(1));
    expect(onPrint).not.toHaveBeenCalled();
    const [sql, [key, value]] = db.execute.mock.calls[0] as unknown as [string, [string, string]];
    expect(sql).toBe('INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)');
    expect(key).toBe('labelSavedPresets');
    expect(JSON.parse(value).map((p: { name: string }) => p.name)).toEqual(['Old roll', 'My roll']);
    expect(await screen.findByText('My roll (50×25mm)')).toBeTruthy();
  });

  it('warns about a blank preset name and writes nothing', () => {
    const addToast = vi.spyOn(useAppStore.getState(), 'addToast');
    const { db } = setup();
    fireEvent.click(screen.getByRole('button', { name: /Save Current Settings as Custom Preset/ }));
    fireEvent.change(screen.getByPlaceholderText('e.g., My Grocery 50×25 Roll'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(db.execute).not.toHaveBeenCalled();
    expect(addToast).toHaveBeenCalledWith('warning', 'Please enter a preset name');
  });

  it('closes on Escape', () => {
    const { onClose, onPrint } = setup();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    expect(onPrint).not.toHaveBeenCalled();
  });

  it('takes the focus each time it opens, though it stays mounted while closed', () => {
    const db = { select: vi.fn(async () => []), execute: vi.fn(async () => ({})) } as unknown as LabelsDb;
    const dialog = (isOpen: boolean) => <LabelPrintSetupModal isOpen={isOpen} onClose={() => {}} onPrint={() => {}} db={db} />;
    const { rerender } = render(dialog(false));
    for (let round = 0; round < 2; round++) {
      rerender(dialog(true));
      expect(screen.getByRole('dialog').contains(document.activeElement)).toBe(true);
      rerender(dialog(false));
      expect(screen.queryByRole('dialog')).toBeNull();
    }
  });
});
