import { describe, expect, it, vi } from 'vitest';
import { resolveSaveTarget } from './files';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

describe('resolveSaveTarget', () => {
  it.each([
    ['GST Report: May.csv', {}, 'GST_Report_May.csv', 'csv', 'text/csv'],
    ['a/b\\c?d%e*f|g"h<i>j.txt', {}, 'a_b_c_d_e_f_g_h_i_j.txt', 'txt', 'text/plain'],
    ['Sales  _ Report .pdf', {}, 'Sales_Report.pdf', 'pdf', 'application/pdf'],
    ['report', { extension: '.pdf' }, 'report.pdf', 'pdf', 'application/pdf'],
    ['Data.JSON', {}, 'Data.JSON', 'JSON', 'application/json'],
    ['notes', {}, 'notes.txt', 'txt', 'text/plain'],
    ['archive.qzbackup', {}, 'archive.qzbackup', 'qzbackup', 'application/octet-stream'],
    ['labels', { extension: 'svg', mimeType: 'image/svg+xml;charset=utf-8' }, 'labels.svg', 'svg', 'image/svg+xml;charset=utf-8'],
    ['odd.x/y', {}, 'odd.x_y', 'x_y', 'application/octet-stream'],
  ])('%j %j → %s', (name, options, fileName, extension, mimeType) => {
    expect(resolveSaveTarget(name, options)).toEqual({ fileName, extension, mimeType });
  });
});
