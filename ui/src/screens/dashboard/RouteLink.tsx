// A link to another place of the program: a real link for the keyboard and
// the address bar, followed through the router.
import type { ComponentChildren, VNode } from "preact";
import { useRouter } from "../../app/router";

export function RouteLink({ to, class: className, children }: { to: string; class?: string; children: ComponentChildren }): VNode {
  const { navigate } = useRouter();
  return (
    <a
      class={className}
      href={`#${to}`}
      data-to={to}
      onClick={(event) => {
        event.preventDefault();
        navigate(to);
      }}
    >
      {children}
    </a>
  );
}
