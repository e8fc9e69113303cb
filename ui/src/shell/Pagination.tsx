// The one pager under every long list. It keeps no state: the list owns the
// page and the page size, slices its rows and keeps the page in range.
import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from 'lucide-react';
import type { ReactNode } from 'react';
import './Pagination.css';

export const PAGE_SIZES = [10, 25, 50, 100] as const;

export type PageEntry = number | 'ellipsis';

/** Every page up to 7; beyond, the first, the neighbours of the current one and the last, with markers between. */
export function pageList(currentPage: number, pages: number): PageEntry[] {
  if (pages <= 7) return Array.from({ length: pages }, (_, i) => i + 1);
  const entries: PageEntry[] = [1];
  if (currentPage > 3) entries.push('ellipsis');
  for (let page = Math.max(2, currentPage - 1); page <= Math.min(pages - 1, currentPage + 1); page++) entries.push(page);
  if (currentPage < pages - 2) entries.push('ellipsis');
  entries.push(pages);
  return entries;
}

export interface PaginationProps {
  currentPage: number;
  totalItems: number;
  itemsPerPage: number;
  onPageChange(page: number): void;
  onItemsPerPageChange?(size: number): void;
  showItemsPerPage?: boolean;
  className?: string;
}

interface StepButtonProps {
  label: string;
  disabled: boolean;
  onClick(): void;
  children: ReactNode;
}

function StepButton({ label, disabled, onClick, children }: StepButtonProps) {
  return (
    <button type="button" className="pager-button" aria-label={label} title={label} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

export function Pagination({
  currentPage,
  totalItems,
  itemsPerPage,
  onPageChange,
  onItemsPerPageChange,
  showItemsPerPage = true,
  className = '',
}: PaginationProps) {
  if (totalItems <= 0) return null;
  const pages = Math.max(1, Math.ceil(totalItems / itemsPerPage));
  const first = (currentPage - 1) * itemsPerPage + 1;
  const last = Math.min(currentPage * itemsPerPage, totalItems);
  const onFirst = currentPage <= 1;
  const onLast = currentPage >= pages;
  const offered = (PAGE_SIZES as readonly number[]).includes(itemsPerPage);

  return (
    <div className={`pager${className ? ` ${className}` : ''}`}>
      <div className="pager-info">
        Showing {first} to {last} of <strong>{totalItems}</strong>
      </div>
      <div className="pager-controls">
        {showItemsPerPage && onItemsPerPageChange && (
          <select
            className="pager-size"
            aria-label="Rows per page"
            value={itemsPerPage}
            onChange={(event) => {
              onItemsPerPageChange(Number(event.target.value));
              onPageChange(1);
            }}
          >
            {/* A caller's own size (the reports' 20) is shown but not offered. */}
            {!offered && (
              <option value={itemsPerPage} hidden>
                {itemsPerPage} / page
              </option>
            )}
            {PAGE_SIZES.map((size) => (
              <option key={size} value={size}>
                {size} / page
              </option>
            ))}
          </select>
        )}
        {pages > 1 && (
          <nav className="pager-nav" aria-label="Pages">
            <StepButton label="First Page" disabled={onFirst} onClick={() => onPageChange(1)}>
              <ChevronsLeft size={16} />
            </StepButton>
            <StepButton label="Previous Page" disabled={onFirst} onClick={() => onPageChange(Math.max(1, currentPage - 1))}>
              <ChevronLeft size={16} />
            </StepButton>
            {pageList(currentPage, pages).map((entry, i) =>
              entry === 'ellipsis' ? (
                <span key={`gap-${i}`} className="pager-gap" aria-hidden="true">
                  ...
                </span>
              ) : (
                <button
                  key={entry}
                  type="button"
                  className={`pager-button pager-page${entry === currentPage ? ' current' : ''}`}
                  aria-current={entry === currentPage ? 'page' : undefined}
                  onClick={() => onPageChange(entry)}
                >
                  {entry}
                </button>
              ),
            )}
            <StepButton label="Next Page" disabled={onLast} onClick={() => onPageChange(Math.min(pages, currentPage + 1))}>
              <ChevronRight size={16} />
            </StepButton>
            <StepButton label="Last Page" disabled={onLast} onClick={() => onPageChange(pages)}>
              <ChevronsRight size={16} />
            </StepButton>
          </nav>
        )}
      </div>
    </div>
  );
}
