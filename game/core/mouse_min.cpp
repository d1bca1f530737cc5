// Until the key bindings read the cursor, the mouse rests in the middle of the screen.
float MouseX() { return 0.0f; }
float MouseY() { return 0.0f; }
