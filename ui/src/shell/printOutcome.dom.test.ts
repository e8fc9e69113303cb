// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { printA4 } from './printA4';
import { printInTurn, type PrintOutcome } from './printOutcome';
import { dispatchThermalPrint } from './thermalPrint';

/** The program's window: `reportAfterMs` after print() it ends the print as its bridge does, with the next queued answer. */
let answers: PrintOutcome[];
let printed: string[];
let reportAfterMs: number;
beforeEach(() => {
  vi.useFakeTimers();
  answers = [];
  reportAfterMs = 10;
  printed = [];
  window.__TARVENIX__ = { invoke: vi.fn(), listen: vi.fn(), printReports: true };
  window.print = () => {
    const area = document.getElementById('print-area-container') ?? document.getElementById('statement');
    printed.push(area?.textContent ?? '');
    const detail = answers.shift() ?? { ok: true };
    setTimeout(() => {
      window.dispatchEvent(new Event('afterprint'));
      window.dispatchEvent(new CustomEvent('tarvenix:printed', { detail }));
    }, reportAfterMs);
  };
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__TARVENIX__;
  document.head.innerHTML = '';
  document.body.innerHTML = '';
});

const statement = (text: string) => printA4({ html: `<p>${text}</p>`, title: 'Statement', containerId: 'statement', styleId: 'statement-style' });

describe('every print hears its own outcome', () => {
  it.each([
    ['a receipt', () => dispatchThermalPrint('<p>bill</p>')],
    ['a statement', () => statement('ledger')],
  ])('%s that fails answers with the host\'s reason', async (_kind, print) => {
    answers.push({ ok: false, error: 'Printer not found' });
    const outcome = print();
    await vi.advanceTimersByTimeAsync(1000);
    await expect(outcome).resolves.toEqual({ ok: false, error: 'Printer not found', cancelled: false });
  });

  it('a statement asked for during a receipt prints after it, and each report reaches its own print', async () => {
    answers.push({ ok: true }, { ok: false, error: 'Out of paper' });
    reportAfterMs = 500;
    const receipt = dispatchThermalPrint('<p>bill</p>');
    await vi.advanceTimersByTimeAsync(100);
    expect(printed).toEqual(['bill']);
    const ledger = statement('ledger');
    await vi.advanceTimersByTimeAsync(300);
    expect(printed).toEqual(['bill']); // the receipt has not ended yet
    await vi.advanceTimersByTimeAsync(2000);
    await expect(receipt).resolves.toMatchObject({ ok: true });
    await expect(ledger).resolves.toMatchObject({ ok: false, error: 'Out of paper' });
    expect(printed).toEqual(['bill', 'ledger']);
  });

  it('a print that cannot start fails with its reason, and the next print still gets its turn', async () => {
    const print = window.print;
    window.print = () => {
      throw new Error('Printing is not available');
    };
    await expect(printInTurn()).resolves.toEqual({ ok: false, error: 'Printing is not available' });
    window.print = print;
    const next = dispatchThermalPrint('<p>bill</p>');
    await vi.advanceTimersByTimeAsync(1000);
    await expect(next).resolves.toMatchObject({ ok: true });
    expect(printed).toEqual(['bill']);
  });
});
