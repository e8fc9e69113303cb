// Release notes and fixes come from the network: they are shown as text
// nodes only, never parsed as markup.
import { Check } from 'lucide-react';

export function FixList({ fixes }: { fixes: string[] }) {
  return (
    <ul className="update-fixes">
      {fixes.map((fix, i) => (
        <li key={i}>
          <Check size={14} aria-hidden="true" />
          <span>{fix}</span>
        </li>
      ))}
    </ul>
  );
}

/** The notes with their line breaks kept, one text line per line. */
export function NoteText({ notes, keepLines }: { notes: string; keepLines: boolean }) {
  return <p className={keepLines ? 'update-notes keep-lines' : 'update-notes'}>{keepLines ? notes : notes.replace(/\s*\r?\n\s*/g, ' ')}</p>;
}
