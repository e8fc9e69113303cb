// The width of a chart's body, so that a chart is drawn at a known size
// rather than measuring its container itself: a chart library that measures
// draws nothing until its measurement is back, a render later.
import { useLayoutEffect, useRef, useState } from 'react';

/**
 * The width of the element `body` is given to, measured when it is first
 * drawn and whenever it changes. Null where the engine cannot measure.
 */
export function useBodyWidth() {
  const body = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = body.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(([entry]) => setWidth(Math.round(entry.contentRect.width)));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { body, width };
}
