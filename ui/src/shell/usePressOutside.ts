// Closes a pop-up (menu, list) when the mouse is pressed anywhere outside it.

import { useEffect, type RefObject } from 'react';

export function usePressOutside(box: RefObject<HTMLElement | null>, open: boolean, close: () => void): void {
  useEffect(() => {
    if (!open) return undefined;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) close();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [box, open, close]);
}
