// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dispatchLabelPrint, RETAIL_CONTAINER_ID, type LabelPrintJob } from './labelPrint';

const job: LabelPrintJob = {
  markup: { html: (count) => '<span class="lbl">x</span>'.repeat(count), css: '.lbl { width: 50mm; }' },
  containerId: RETAIL_CONTAINER_ID,
  labelType: 'retail',
  currentPageSize: '50mm 25mm',
  copies: 3,
  previewData: {},
};

describe('printing labels', () => {
  afterEach(() => {
    vi.useRealTimers();
    delete window.__TARVENIX__;
  });

  it("says how the print ended and takes the labels away when the printer refused them", async () => {
    vi.useFakeTimers();
    window.__TARVENIX__ = { invoke: vi.fn(), listen: vi.fn(), printReports: true };
    const printed: number[] = [];
    const detail = { ok: false, error: 'Printer not found' };
    window.print = () => {
      printed.push(document.querySelectorAll(`#${RETAIL_CONTAINER_ID} .lbl`).length);
      setTimeout(() => window.dispatchEvent(new CustomEvent('tarvenix:printed', { detail })), 10);
    };
    const outcome = dispatchLabelPrint(job, '50mm 25mm', '0mm', 3);
    await vi.advanceTimersByTimeAsync(500);
    await expect(outcome).resolves.toMatchObject(detail);
    expect(printed).toEqual([3]);
    expect(document.getElementById(RETAIL_CONTAINER_ID)).toBeNull();
  });

  it('a second print within the delay takes the place of the first, which answers nothing', async () => {
    vi.useFakeTimers();
    let prints = 0;
    window.print = () => void (prints += 1);
    const first = dispatchLabelPrint(job, '50mm 25mm', '0mm', 1);
    const second = dispatchLabelPrint(job, '50mm 25mm', '0mm', 2);
    await vi.advanceTimersByTimeAsync(500);
    await expect(first).resolves.toBeNull();
    await expect(second).resolves.toEqual({ ok: true, unreported: true });
    expect(prints).toBe(1);
  });
});
