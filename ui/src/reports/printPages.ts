// The printing engine of the window does not repeat a table's head on each
// printed page, so a long table is cut into one table per page beforehand,
// each with its own head. The cuts come from a measured copy laid out at the
// paper's printable width.

const MM_TO_PX = 96 / 25.4;
/** A little room for the print engine's own rounding: a cut too early leaves a gap, one too late splits the page. */
const SAFETY = 0.88;

export interface PrintableArea {
  widthMm: number;
  heightMm: number;
}

/** The row indexes at which each new page's table starts, from the measured heights. */
export function pageCuts(offsetTop: number, headHeight: number, rowHeights: readonly number[], pageHeight: number): number[] {
  const cuts: number[] = [];
  let used = (offsetTop % pageHeight) + headHeight;
  rowHeights.forEach((height, index) => {
    if (used + height > pageHeight && index > 0) {
      cuts.push(index);
      used = headHeight;
    }
    used += height;
  });
  return cuts;
}

/** Cuts the tables matching the selector in `container` into page-long tables, measured on a copy of the same markup. */
export function repeatTableHeads(container: HTMLElement, selector: string, area: PrintableArea): void {
  const probe = document.createElement('div');
  probe.style.position = 'absolute';
  probe.style.left = '-20000px';
  probe.style.top = '0';
  probe.style.width = `${area.widthMm * MM_TO_PX}px`;
  probe.innerHTML = container.innerHTML;
  document.body.appendChild(probe);
  try {
    const pageHeight = area.heightMm * MM_TO_PX * SAFETY;
    const measured = [...probe.querySelectorAll<HTMLTableElement>(selector)];
    const tables = [...container.querySelectorAll<HTMLTableElement>(selector)];
    measured.forEach((table, i) => {
      const top = table.getBoundingClientRect().top - probe.getBoundingClientRect().top;
      const head = table.tHead?.getBoundingClientRect().height ?? 0;
      const rows = [...(table.tBodies[0]?.rows ?? [])].map((row) => row.getBoundingClientRect().height);
      splitTable(tables[i], pageCuts(top, head, rows, pageHeight));
    });
  } finally {
    probe.remove();
  }
}

function splitTable(table: HTMLTableElement | undefined, cuts: readonly number[]): void {
  if (!table || cuts.length === 0) return;
  const rows = [...(table.tBodies[0]?.rows ?? [])];
  const foot = table.tFoot;
  let previous: HTMLTableElement = table;
  const bounds = [...cuts, rows.length];
  bounds.slice(0, -1).forEach((start, k) => {
    const part = table.cloneNode(false) as HTMLTableElement;
    part.classList.add('rpd-page-break');
    if (table.tHead) part.appendChild(table.tHead.cloneNode(true));
    const body = document.createElement('tbody');
    rows.slice(start, bounds[k + 1]).forEach((row) => body.appendChild(row));
    part.appendChild(body);
    previous.after(part);
    previous = part;
  });
  if (foot) previous.appendChild(foot);
}
