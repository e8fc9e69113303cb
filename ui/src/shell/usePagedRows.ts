// The page and page size of a list that the pager pages: the list keeps
// both, returns to page 1 on a new size and keeps the page within range.
import { useState } from 'react';
import type { PaginationProps } from './Pagination';

export function usePagedRows<T>(rows: readonly T[], initialSize = 10): { shown: T[]; pager: PaginationProps; setPage(page: number): void } {
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(initialSize);
  const current = Math.min(page, Math.max(1, Math.ceil(rows.length / pageSize)));
  return {
    shown: rows.slice((current - 1) * pageSize, current * pageSize),
    setPage,
    pager: {
      currentPage: current,
      totalItems: rows.length,
      itemsPerPage: pageSize,
      onPageChange: setPage,
      onItemsPerPageChange(size) {
        setPageSize(size);
        setPage(1);
      },
    },
  };
}
