// A table that would be cut at its side folds its columns instead: it is
// drawn whole first, and when it is wider than its frame the caller draws
// the folded form (two values stacked in one column) before the frame is
// painted. The frame growing well past the width it folded at, or a change
// of what is drawn, tries the whole table again.
import { useLayoutEffect, useState } from 'react';

// A scroll bar coming and going changes the frame's width by less than this:
// it never unfolds the table (which could then fold again, and so on).
const WIDER = 24;

/**
 * The ref for the element that holds the table, and whether the table is to
 * be drawn folded. `content` names what is drawn (the report, the page): a
 * change of it tries the whole table again.
 */
export function useFoldWhenCut(content: unknown) {
  const [frame, setFrame] = useState<HTMLElement | null>(null);
  const [, setWidth] = useState(0);
  const [foldedAt, setFoldedAt] = useState<number | null>(null);
  useLayoutEffect(() => {
    if (!frame || typeof ResizeObserver === 'undefined') return;
    // Only to look again once the frame's width changed.
    const observer = new ResizeObserver(([entry]) => setWidth(entry.contentRect.width));
    observer.observe(frame);
    return () => observer.disconnect();
  }, [frame]);
  useLayoutEffect(() => setFoldedAt(null), [content]);
  useLayoutEffect(() => {
    if (!frame) return;
    if (foldedAt === null) {
      if (frame.scrollWidth > frame.clientWidth + 1) setFoldedAt(frame.clientWidth);
    } else if (frame.clientWidth > foldedAt + WIDER) setFoldedAt(null);
  });
  return { frame: setFrame, folded: foldedAt !== null };
}
