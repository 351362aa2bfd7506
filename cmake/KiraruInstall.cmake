# Install rules (filled below).
