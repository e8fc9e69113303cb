// The label studio against the harness (with the real page policy): a roll
// label and an A4 sheet printed through the setup dialog and captured as
// PDF, the vector PDF saved through the save dialog, and a jewellery tag's
// QR text scanned back at the counter.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { notice, openTerminal, pageTimersPast, scan, seedShop } from './posShop';
import { write } from './workspace';

const SHOTS = process.env.TARVENIX_SCREENSHOTS ?? join(import.meta.dirname, '..', 'build', 'screenshots', 'labels');

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

async function shop(trades: string): Promise<void> {
  await seedShop(s);
  await write(s, 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)', ['businessType', trades]);
  await write(
    s,
    `INSERT INTO products (id, name, sku, barcode, category, unit, purchase_price, selling_price, mrp, stock, item_type, purity, gross_weight, net_weight, huid) VALUES
     (1, 'Gold Ring', 'GR-7', '', 'Jewellery', 'GMS', 5000, 6500, 6500, 3, 'jewelry', '22K (916) Hallmark', 3.2, 3.1, 'HU1234'),
     (2, 'Paracetamol 650', 'PCM-650', '', 'Tablets', 'BOX', 20, 30, 32, 50, 'pharmacy', 'Batch: AZ-9021 • Exp: 11/27 • Rx: Schedule H', NULL, NULL, ''),
     (3, 'Basmati Rice 1kg', 'BR-1', '8901234567890', 'Grocery', 'PCS', 80, 110, 120, 40, 'standard', '', NULL, NULL, '')`,
  );
}

/** The studio once its products are read: the picker's heading counts what it lists in the starting mode. */
async function openStudio(path = '/barcode-generator', listed = 3): Promise<void> {
  await s.page.goto(s.harness.url + path);
  await s.page.getByRole('heading', { name: 'Barcode & Label Studio' }).waitFor({ timeout: patient(20_000) });
  await s.page.getByText(`${listed} ${listed === 1 ? 'Item' : 'Items'}`, { exact: true }).waitFor();
}

/** Replaces the web view's print with a flag; the test then captures the page as the printer would get it. */
const stubPrint = () =>
  s.page.evaluate(() => {
    window.print = () => {
      (window as unknown as { printed: number }).printed = Date.now();
    };
  });

/** The printed page as PDF, and how many labels the print area held. */
async function printedPdf(name: string): Promise<{ pages: number; size: string; text: string; labels: number }> {
  await s.page.waitForFunction(() => (window as unknown as { printed?: number }).printed);
  const labels = await s.page.evaluate(() => document.querySelectorAll('.barcode-print-area .label').length);
  const file = join(s.harness.home, name);
  await s.page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  return { ...readPdf(file), labels };
}

function readPdf(file: string) {
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const [w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info)!.slice(1).map((v) => Number(v).toFixed(1));
  return { pages: Number(/Pages:\s+(\d+)/.exec(info)![1]), size: `${w} x ${h}`, text: execFileSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' }) };
}

/** The page size within half a point: the browser's capture rounds the page to whole pixels. */
function expectSize(size: string, width: number, height: number): void {
  const [w, h] = size.split(' x ').map(Number);
  expect(Math.abs(w - width)).toBeLessThan(0.5);
  expect(Math.abs(h - height)).toBeLessThan(0.5);
}

const dialog = () => s.page.getByRole('dialog', { name: 'Label & Barcode Print Setup' });

describe('printing labels', () => {
  test('three copies of a 50 × 25 roll label print as three label-sized pages', async () => {
    await shop('kirana');
    await openStudio();
    await s.page.getByRole('button', { name: /Basmati Rice 1kg/ }).click();
    await stubPrint();
    await s.page.getByRole('button', { name: 'Print Labels', exact: true }).click();
    await dialog().getByLabel('Copies to Print').fill('3');
    await dialog().getByRole('button', { name: 'Print Labels (3)' }).click();
    const pdf = await printedPdf('roll.pdf');
    expect(pdf.pages).toBe(3);
    expect(pdf.labels).toBe(3);
    expectSize(pdf.size, 141.7, 70.9);
    expect(pdf.text).toContain('Basmati Rice 1kg');
    expect(pdf.text).toContain('₹110');
    expect(await s.violations()).toEqual([]);
  });

  test('65 labels of the 65-up sheet fill one A4 page', async () => {
    await shop('general');
    await openStudio();
    await s.page.getByRole('button', { name: /A4: 65 Labels/ }).click();
    await stubPrint();
    await s.page.getByRole('button', { name: 'Print Labels', exact: true }).click();
    await dialog().getByRole('button', { name: 'Print Labels (65)' }).click();
    const pdf = await printedPdf('sheet.pdf');
    expect(pdf.pages).toBe(1);
    expectSize(pdf.size, 595.3, 841.9);
    expect(pdf.labels).toBe(65);
  });

  test('"Save as PDF" writes the vector label through the save dialog, under the name chosen there', async () => {
    await shop('general');
    await openStudio();
    await s.page.getByRole('button', { name: /Basmati Rice 1kg/ }).click();
    await s.page.getByRole('button', { name: 'Print Labels', exact: true }).click();
    const file = join(s.harness.home, 'label.pdf');
    await s.harness.queueDialog(file);
    await dialog().getByRole('button', { name: 'Save as PDF' }).click();
    await notice(s, 'Vector PDF saved: label.pdf');
    const asked = (await s.harness.calls()).filter((c) => c.kind === 'dialog').map((c) => (c.args as { defaultPath?: string }).defaultPath);
    expect(asked).toEqual(['Basmati_Rice_1kg_50x25mm.pdf']);
    expect(existsSync(file)).toBe(true);
    const pdf = readPdf(file);
    expect(pdf).toMatchObject({ pages: 1, size: '141.7 x 70.9' });
    expect(pdf.text).toContain('Rs. 110');
    expect(pdf.text).toContain('8901234567890');
    await expect.poll(() => dialog().isVisible()).toBe(true);
  });
});

describe('pharmacy labels', () => {
  /** A medicine-and-jewellery shop with a medicine whose only detail is its batch, and a service. */
  async function pharmacy(): Promise<void> {
    await shop('pharmacy,jewelry');
    await write(
      s,
      `INSERT INTO products (id, name, sku, barcode, category, unit, purchase_price, selling_price, mrp, stock, item_type, purity, is_service) VALUES
       (4, 'Dolo 650', 'DL-650', '8901111111116', 'Pharmacy', 'STRIP', 18, 25, 30, 40, 'pharmacy', 'Batch: DL-2291', 0),
       (5, 'Home Delivery Charge', '', '', 'General', 'PCS', 0, 30, 0, 0, 'standard', NULL, 1)`,
    );
  }
  const picker = () => s.page.locator('.ls-picker');

  test('the Dolo label carries its M.R.P. of 30 with the offer price beside it, and no date no one entered', async () => {
    await pharmacy();
    await openStudio('/barcode-generator', 2);
    await picker().getByRole('button', { name: /Dolo 650/ }).click();
    const preview = s.page.locator('.ls-preview .medicine-strip-label');
    await expect.poll(() => preview.locator('.med-price-row').textContent()).toBe('M.R.P. ₹30.00 (INCL. TAXES)OFFER ₹25.00' + '8901111111116');
    const shown = (await preview.textContent()) ?? '';
    expect(shown).toContain('B.No: DL-2291');
    expect(shown).not.toMatch(/MFD|EXP|SCHEDULE|Paracetamol/);
    if (SHOTS) {
      mkdirSync(SHOTS, { recursive: true });
      await s.page.locator('.ls-preview-panel').screenshot({ path: join(SHOTS, 'pharmacy-label-dolo.png') });
      await s.page.setViewportSize({ width: 1366, height: 768 });
      await s.page.screenshot({ path: join(SHOTS, 'pharmacy-studio-dolo.png') });
    }

    await stubPrint();
    await s.page.getByRole('button', { name: 'Print Labels', exact: true }).click();
    await dialog().getByRole('button', { name: 'Print Labels (1)' }).click();
    const printed = await printedPdf('dolo.pdf');
    expect(printed.text).toContain('M.R.P. ₹30.00 (INCL. TAXES)');
    expect(printed.text).toContain('OFFER ₹25.00');
    expect(printed.text).not.toMatch(/MFD|EXP|₹25\.00 \(INCL/);

    await s.page.evaluate(() => document.querySelector('.barcode-print-area')?.remove());
    await s.page.getByRole('button', { name: 'Print Labels', exact: true }).click();
    const file = join(s.harness.home, 'dolo-vector.pdf');
    await s.harness.queueDialog(file);
    await dialog().getByRole('button', { name: 'Save as PDF' }).click();
    await notice(s, 'Vector PDF saved: dolo-vector.pdf');
    const vector = readPdf(file).text;
    expect(vector).toContain('MRP: Rs. 30');
    expect(vector).toContain('Rs. 25');
    expect(vector).not.toMatch(/MFD|EXP/);
  });

  test('the picker badges and counts by kind: a medicine is never jewellery', async () => {
    await pharmacy();
    await openStudio('/barcode-generator', 2);
    const entries = picker().locator('.ls-products li');
    await expect(entries.allTextContents()).resolves.toEqual([expect.stringMatching(/^Dolo 650Medicine/), expect.stringMatching(/^Paracetamol 650Medicine/)]);
    await s.page.getByRole('button', { name: /^Jewelry & Anti-Tarnish/ }).click();
    await picker().getByText('1 Item', { exact: true }).waitFor();
    await expect(entries.allTextContents()).resolves.toEqual([expect.stringMatching(/^Gold RingJewelry/)]);
  });
});

describe('jewellery tags', () => {
  test('the QR text of a tag, scanned at the counter, adds its product', async () => {
    await shop('general,jewelry');
    await openStudio('/jewelry-tags', 1);
    await s.page.getByRole('button', { name: /Gold Ring/ }).click();
    const qr = (await s.page.locator('.ls-tag-preview').getAttribute('title')) ?? '';
    expect(qr.split('\n')).toContain('Tag: GR-7');
    await openTerminal(s);
    await scan(s, qr);
    await expect.poll(() => s.page.getByText('Gold Ring').count(), { timeout: patient(20_000) }).toBeGreaterThan(0);
  });
});

describe('screenshots at 1366 × 768', () => {
  test('each mode and the setup dialog', async () => {
    mkdirSync(SHOTS, { recursive: true });
    await s.page.setViewportSize({ width: 1366, height: 768 });
    await shop('kirana,pharmacy,jewelry');
    // The newest product, the rice, opens the retail templates, which list all three.
    await openStudio();
    for (const [button, name] of [['Retail & Kirana', 'retail'], ['Pharmacy & Rx', 'pharmacy'], ['Jewelry & Anti-Tarnish', 'jewelry']] as const) {
      const mode = s.page.getByRole('button', { name: new RegExp(`^${button.replace(/[&]/g, '\\$&')}`) });
      await mode.click();
      await expect.poll(() => mode.getAttribute('aria-pressed')).toBe('true');
      await pageTimersPast(s, 300); // the designer's codes drawn
      await s.page.screenshot({ path: join(SHOTS, `studio-${name}.png`) });
    }
    await s.page.getByRole('button', { name: /Print \d+ Dumbbell Tags/ }).click();
    await dialog().waitFor();
    await s.page.screenshot({ path: join(SHOTS, 'setup-dialog-jewelry.png') });
    expect(await s.violations()).toEqual([]);
  });
});
