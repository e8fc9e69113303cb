// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pageList, Pagination, type PaginationProps } from './Pagination';

afterEach(cleanup);

describe('page list', () => {
  it.each([
    [1, 5, [1, 2, 3, 4, 5]],
    [7, 7, [1, 2, 3, 4, 5, 6, 7]],
    [1, 10, [1, 2, '…', 10]],
    [4, 10, [1, '…', 3, 4, 5, '…', 10]],
    [8, 10, [1, '…', 7, 8, 9, 10]],
    [10, 10, [1, '…', 9, 10]],
    [4, 8, [1, '…', 3, 4, 5, '…', 8]],
    [3, 8, [1, 2, 3, 4, '…', 8]],
  ])('page %d of %d lists %j', (current, pages, entries) => {
    expect(pageList(current, pages).map((e) => (e === 'ellipsis' ? '…' : e))).toEqual(entries);
  });
});

function pager(props: Partial<PaginationProps> = {}) {
  const onPageChange = vi.fn();
  const onItemsPerPageChange = vi.fn();
  const view = render(
    <Pagination currentPage={1} totalItems={25} itemsPerPage={10} onPageChange={onPageChange} onItemsPerPageChange={onItemsPerPageChange} {...props} />,
  );
  return { ...view, onPageChange, onItemsPerPageChange };
}

describe('Pagination', () => {
  it('renders nothing for an empty list', () => {
    expect(pager({ totalItems: 0 }).container.innerHTML).toBe('');
  });

  it('shows the range and the size choice but no navigation for a single page', () => {
    pager({ totalItems: 7 });
    expect(document.querySelector('.pager-info')?.textContent).toBe('Showing 1 to 7 of 7');
    expect(screen.getByLabelText('Rows per page')).toBeTruthy();
    expect(screen.queryByLabelText('Next Page')).toBeNull();
  });

  it('shows the last rows of the last page and disables the way forward', () => {
    pager({ currentPage: 3 });
    expect(document.querySelector('.pager-info')?.textContent).toBe('Showing 21 to 25 of 25');
    expect((screen.getByLabelText('Next Page') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByLabelText('Last Page') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByLabelText('First Page') as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['First Page', 1],
    ['Previous Page', 1],
    ['Next Page', 3],
    ['Last Page', 3],
  ])('%s asks for page %d from page 2', (label, page) => {
    const { onPageChange } = pager({ currentPage: 2 });
    fireEvent.click(screen.getByLabelText(label));
    expect(onPageChange).toHaveBeenCalledWith(page);
  });

  it('asks for a page by its number, the current one too', () => {
    const { onPageChange } = pager({ currentPage: 2 });
    fireEvent.click(screen.getByRole('button', { name: '2' }));
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    expect(onPageChange.mock.calls).toEqual([[2], [3]]);
  });

  it('reports a new size and then page 1', () => {
    const { onPageChange, onItemsPerPageChange } = pager({ currentPage: 3 });
    const calls: string[] = [];
    onItemsPerPageChange.mockImplementation((size) => calls.push(`size ${size}`));
    onPageChange.mockImplementation((page) => calls.push(`page ${page}`));
    fireEvent.change(screen.getByLabelText('Rows per page'), { target: { value: '50' } });
    expect(calls).toEqual(['size 50', 'page 1']);
  });

  it('offers the four sizes only, and counts with a size outside them', () => {
    pager({ itemsPerPage: 20, totalItems: 45, currentPage: 3 });
    const visible = [...document.querySelectorAll('option')].filter((o) => !o.hidden).map((o) => o.textContent);
    expect(visible).toEqual(['10 / page', '25 / page', '50 / page', '100 / page']);
    expect(document.querySelector('.pager-info')?.textContent).toBe('Showing 41 to 45 of 45');
  });

  it('leaves the size choice out when asked or without a handler', () => {
    pager({ showItemsPerPage: false });
    expect(screen.queryByLabelText('Rows per page')).toBeNull();
    cleanup();
    pager({ onItemsPerPageChange: undefined });
    expect(screen.queryByLabelText('Rows per page')).toBeNull();
  });
});
