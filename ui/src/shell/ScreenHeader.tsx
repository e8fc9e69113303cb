// The heading each back-office screen opens with: its icon, its title and a
// line under it, and the screen's own actions at the right. Where the window
// is narrow the actions go under the title rather than squeezing it.
import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import './screenHeader.css';

export interface ScreenHeaderProps {
  icon: LucideIcon;
  title: ReactNode;
  line?: ReactNode;
  /** The screen's buttons, switches or badge, in the row's right end. */
  children?: ReactNode;
}

export function ScreenHeader({ icon: Icon, title, line, children }: ScreenHeaderProps) {
  return (
    <header className="screen-head">
      <span className="screen-head-icon" aria-hidden="true">
        <Icon size={22} />
      </span>
      <div className="screen-head-title">
        <h1>{title}</h1>
        {line ? <p>{line}</p> : null}
      </div>
      {children ? <div className="screen-head-actions">{children}</div> : null}
    </header>
  );
}
